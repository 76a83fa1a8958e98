# The frames of the round trips, shared by the readxl tests here and by the
# xlrd and LibreOffice checks (tests/r/write_roundtrip_files.R sources this
# file): every column type, several sheets, the largest sheet, and texts
# beyond Latin.

latin1 <- function(text) {
  converted <- iconv(text, "UTF-8", "latin1")
  Encoding(converted) <- "latin1"
  converted
}

roundtrip_cases <- function() {
  types <- data.frame(
    double = c(1.5, -0.1, 1e300, NA, NaN, Inf, -Inf, 2^53),
    integer = c(1L, -2147483647L, 2147483647L, NA, 0L, 7L, 8L, 9L),
    logical = c(TRUE, FALSE, NA, TRUE, FALSE, TRUE, FALSE, NA),
    character = c("plain", "", NA, "tab\there", "line\nbreak", "quote \"q\"", "  spaced  ", "end"),
    factor = factor(c("low", "high", NA, "mid", "low", "high", "mid", "low"), levels = c("low", "mid", "high")),
    date = as.Date(c("2024-02-29", "1900-01-01", "1900-02-28", "1900-03-01", NA, "9999-12-31", "1970-01-01",
                     "2000-06-15")),
    datetime = as.POSIXct(c("2024-02-29 13:45:30.25", "1900-01-01 00:00:00", NA, "1999-12-31 23:59:59",
                            "2038-01-19 03:14:08", "1970-01-01 00:00:00", "2024-10-27 01:30:00",
                            "9999-12-31 23:59:59"), tz = "Europe/Lisbon"),
    duration = as.difftime(c(1.5, 0, NA, 36, 0.25, 100, 1 / 60, 24), units = "hours"),
    latin1 = c(latin1("ação"), latin1("café"), "ascii", NA, latin1("Ñandú"), "x", "y", "z"),
    stringsAsFactors = FALSE
  )
  types$posixlt <- as.POSIXlt(types$datetime)
  texts <- data.frame(
    script = c("Greek", "Cyrillic", "Arabic", "Hebrew", "Devanagari", "Chinese", "Japanese", "Korean",
               "emoji", "musical", "combining", "long"),
    text = c("Καλημέρα κόσμε", "Съешь же ещё этих мягких булок", "مرحبا بالعالم", "שלום עולם",
             "नमस्ते दुनिया", "你好，世界", "こんにちは世界", "안녕하세요 세계",
             "\U0001F600\U0001F389 party \U0001F680", "\U0001D11E clef", "e\u0301 a\u0308",
             paste0(strrep("\u00e9\U0001F600", 10922), "\u00e9")), # the longest text: 32,767 UTF-16 code units
    stringsAsFactors = FALSE
  )
  sheets <- list(
    first = data.frame(id = 1:3, name = c("a", "b", "c")),
    `Segunda folha` = data.frame(when = as.Date("2020-01-01") + 0:1, ok = c(TRUE, FALSE)),
    `日本` = data.frame(value = c(0.5, NA, 2))
  )
  rows <- 65535L # the largest sheet: these and the header fill its 65,536 rows
  largest <- data.frame(row = seq_len(rows), label = paste0("r", seq_len(rows)), half = seq_len(rows) / 2)
  list(types = list(x = types), texts = list(x = texts), sheets = list(x = sheets), largest = list(x = largest))
}

# The frames of a case as write_xls() gets them: a list of sheets.
case_frames <- function(case) if (is.data.frame(case$x)) list(Sheet1 = case$x) else case$x

readxl_epoch <- as.POSIXct("1899-12-31", tz = "UTC") # readxl's origin for a time of day or a duration

# What readxl must give for element i of column `values`, read with col_types = "list":
# list(kind, value), kind one of "number", "text", "boolean", "date", "empty".
expected_cell <- function(values, i) {
  value <- values[i]
  if (is.factor(values)) value <- as.character(value)
  if (is.na(value)) return(list("empty", NA))
  if (inherits(values, "Date")) return(list("date", as.POSIXct(format(value), tz = "UTC")))
  # The clock time R prints, which readxl reads back as that clock time in UTC.
  if (inherits(values, c("POSIXct", "POSIXlt")))
    return(list("date", as.POSIXct(format(value, "%Y-%m-%d %H:%M:%OS3"), tz = "UTC")))
  if (inherits(values, "difftime")) return(list("date", readxl_epoch + as.numeric(value, units = "secs")))
  if (is.double(value) && is.infinite(value)) return(list("text", if (value > 0) "inf" else "-inf"))
  if (is.numeric(value)) return(list("number", as.double(value)))
  if (is.logical(value)) return(list("boolean", value))
  list("text", enc2utf8(value))
}
