# A file name in a folder of its own that is removed when the test ends, so that a test can see every file left there.
withr_local_file <- function(extension, envir = parent.frame()) {
  folder <- tempfile("folharo-test-")
  dir.create(folder)
  do.call(on.exit, list(substitute(unlink(folder, recursive = TRUE), list(folder = folder)), add = TRUE),
          envir = envir)
  file.path(folder, paste0("out", extension))
}

# The files in the folder of `path`, hidden ones too.
files_beside <- function(path) list.files(dirname(path), all.files = TRUE, no.. = TRUE)
