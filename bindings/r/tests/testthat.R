library(testthat)
library(folharo)

test_check("folharo")
