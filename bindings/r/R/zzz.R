.onLoad <- function(libname, pkgname) {
  cell_constants <<- .Call(C_cell_constants)
}

folharo_version <- function() .Call(C_version)
