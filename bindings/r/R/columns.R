# What each R column becomes: a kind of cell (src/cells.c), the values the C
# layer reads (no copy for the plain types), the scale that turns a date's or
# a duration's values into days, the number format its cells show, and for a
# date-time whether its clock times are to be worked out.

cell_constants <- NULL # C_cell_constants(), read when the package loads

date_format <- "yyyy-mm-dd"
datetime_format <- "yyyy-mm-dd hh:mm:ss"
duration_format <- "[h]:mm:ss"

seconds_per_unit <- c(secs = 1, mins = 60, hours = 3600, days = 86400, weeks = 604800)

is_datetime <- function(x) inherits(x, c("POSIXct", "POSIXlt"))

# The time zone whose clock a date-time shows: its tzone attribute, "" for the session's.
time_zone <- function(x) {
  zone <- attr(x, "tzone")
  if (is.null(zone)) "" else zone[[1]]
}

# A date-time as the seconds since 1970 of the clock time it shows in its own zone, read as UTC: the cell then shows
# what R prints. The broken-down time keeps every fraction of a second.
clock_seconds <- function(x) as.numeric(as.POSIXct(as.POSIXlt(x), tz = "UTC"))

# list(kind, values, scale, num_format, clock), or a string saying why the column has no cells. A date-time is written
# as the clock time of its zone when `clock` is TRUE, else as the UTC clock time of its instant.
classify_column <- function(x, clock = TRUE) {
  if (inherits(x, "AsIs")) class(x) <- setdiff(class(x), "AsIs")
  if (!is.null(dim(x))) return(if (is.data.frame(x)) "a data frame column" else "a matrix column")
  kind <- function(name, values = x, scale = 1, num_format = "", clock = FALSE) {
    list(kind = cell_constants[[name]], values = values, scale = scale, num_format = num_format, clock = clock)
  }
  stored_as_number <- typeof(x) %in% c("double", "integer") # is.numeric() is FALSE for dates
  if (is.factor(x)) return(kind("factor"))
  if (inherits(x, "Date") && stored_as_number) return(kind("moment", num_format = date_format))
  # Clock times are worked out as the block is written (R/cells.R), a few rows at a time.
  if ((inherits(x, "POSIXct") && stored_as_number) || inherits(x, "POSIXlt")) {
    clock <- clock && !(time_zone(x) %in% c("UTC", "GMT", "Etc/UTC")) # UTC's clock times are the instants' own
    values <- if (clock || inherits(x, "POSIXct")) x else as.POSIXct(x)
    return(kind("moment", values = values, scale = 1 / 86400, num_format = datetime_format, clock = clock))
  }
  if (inherits(x, "difftime") && stored_as_number) {
    seconds <- seconds_per_unit[attr(x, "units")]
    if (is.na(seconds)) return(sprintf("a difftime in unknown units \"%s\"", attr(x, "units")))
    return(kind("duration", scale = seconds / 86400, num_format = duration_format))
  }
  if (is.object(x)) return(sprintf("of class <%s>", paste(class(x), collapse = "/")))
  switch(typeof(x),
         double = kind("number"), integer = kind("integer"), logical = kind("logical"), character = kind("text"),
         sprintf("a %s column", typeof(x)))
}

column_types_hint <- paste(
  "i Columns may be double, integer, logical, character, factor, Date, POSIXct, POSIXlt or difftime:",
  "convert others first (for example with as.character())."
)

# The classified columns of a data frame, or an error naming the first column that has no cell type.
classify_frame <- function(frame, sheet_name, clock) {
  columns <- lapply(frame, classify_column, clock = clock)
  for (j in seq_along(columns)) {
    if (is.character(columns[[j]])) {
      abort(sprintf("Can't write column `%s` of sheet \"%s\": it is %s.\n%s",
                    names(frame)[j], sheet_name, columns[[j]], column_types_hint), "column_type")
    }
  }
  columns
}
