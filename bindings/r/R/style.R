# Styles: how cells look, as small values. Equal styles are one cell format in
# the file, however many cells use them. The fields and their names are the
# Python package's (XlsxWriter's).

palette <- c(
  black = 8L, white = 9L, red = 10L, bright_green = 11L, blue = 12L, yellow = 13L, magenta = 14L, cyan = 15L,
  dark_red = 16L, green = 17L, navy = 18L, olive = 19L, purple = 20L, teal = 21L, silver = 22L, grey = 23L,
  gray = 23L, light_yellow = 43L, pale_blue = 44L, orange = 52L, dark_grey = 63L, dark_gray = 63L
)
lines <- c(none = 0L, thin = 1L, medium = 2L, dashed = 3L, dotted = 4L, thick = 5L, double = 6L, hair = 7L)
horizontal <- c(general = 0L, left = 1L, center = 2L, centre = 2L, right = 3L, fill = 4L, justify = 5L,
                center_across = 6L, centre_across = 6L, distributed = 7L)
vertical <- c(top = 0L, center = 1L, centre = 1L, bottom = 2L, justify = 3L, distributed = 4L)
underlines <- c(none = 0L, single = 1L, double = 2L)

xls_style <- function(font_name = "Arial", font_size = 10, bold = FALSE, italic = FALSE, underline = FALSE,
                      strikeout = FALSE, font_color = NULL, num_format = NULL, align = "general",
                      valign = "bottom", wrap = FALSE, indent = 0, rotation = 0, border = "none",
                      border_left = NULL, border_right = NULL, border_top = NULL, border_bottom = NULL,
                      border_color = NULL, fill = NULL, locked = TRUE, hidden = FALSE) {
  style <- list(font_name = font_name, font_size = font_size, bold = bold, italic = italic, underline = underline,
                strikeout = strikeout, font_color = font_color, num_format = num_format, align = align,
                valign = valign, wrap = wrap, indent = indent, rotation = rotation, border = border,
                border_left = border_left, border_right = border_right, border_top = border_top,
                border_bottom = border_bottom, border_color = border_color, fill = fill, locked = locked,
                hidden = hidden)
  style <- structure(style, class = "folharo_style")
  native_fields(style) # refuses a bad field when the style is made, not when it is first used
  style
}

print.folharo_style <- function(x, ...) {
  plain <- xls_style()
  changed <- names(x)[!vapply(names(x), function(n) identical(x[[n]], plain[[n]]), TRUE)]
  shown <- vapply(changed, function(n) paste0(n, " = ", deparse(x[[n]])), "")
  cat("<folharo_style>", if (length(shown)) paste(shown, collapse = ", ") else "(the default cell format)", "\n")
  invisible(x)
}

style_error <- function(field, value, expected) {
  abort(sprintf("Style field `%s` must be %s, not %s.", field, expected, describe(value)), "style")
}

choice <- function(table, value, field) {
  if (!is.character(value) || length(value) != 1 || !(tolower(value) %in% names(table)))
    style_error(field, value, paste0("one of ", paste0('"', unique(names(table)), '"', collapse = ", ")))
  table[[tolower(value)]]
}

# A palette index: of a palette name, an index 8..63, "#RRGGBB" or any colour
# name R knows (colors()), the last two mapped to the palette's nearest colour.
colour_index <- function(value, field) {
  if (is.null(value)) return(0L)
  expected <- "a palette name, an index 8 to 63, \"#RRGGBB\" or an R colour name"
  if (length(value) != 1 || is.na(value)) style_error(field, value, expected)
  if (is.numeric(value)) {
    if (value != trunc(value) || value < 8 || value > 63) style_error(field, value, expected)
    return(as.integer(value))
  }
  if (!is.character(value)) style_error(field, value, expected)
  name <- gsub(" ", "_", tolower(value), fixed = TRUE)
  if (name %in% names(palette)) return(palette[[name]])
  rgb <- tryCatch(grDevices::col2rgb(value), error = function(e) NULL)
  if (is.null(rgb) || (grepl("^#", value) && !grepl("^#[0-9A-Fa-f]{6}$", value))) style_error(field, value, expected)
  .Call(C_colour_from_rgb, sum(rgb[, 1] * c(65536, 256, 1)))
}

flag_field <- function(style, field) {
  value <- style[[field]]
  if (!is.logical(value) || length(value) != 1 || is.na(value)) style_error(field, value, "TRUE or FALSE")
  as.integer(value)
}

number_field <- function(style, field, lowest, highest) {
  value <- style[[field]]
  if (!is.numeric(value) || length(value) != 1 || is.na(value) || value < lowest || value > highest)
    style_error(field, value, sprintf("a number from %s to %s", lowest, highest))
  value
}

# The fields as src/style.c reads them.
native_fields <- function(style) {
  underline <- style$underline
  underline <- if (isTRUE(underline)) 1L else if (isFALSE(underline)) 0L else choice(underlines, underline, "underline")
  if (!is.character(style$font_name) || length(style$font_name) != 1 || is.na(style$font_name))
    style_error("font_name", style$font_name, "a single string")
  num_format <- style$num_format
  if (is.null(num_format) || identical(num_format, "General")) num_format <- ""
  if (!is.character(num_format) || length(num_format) != 1 || is.na(num_format))
    style_error("num_format", num_format, "a single string or NULL")
  side <- function(name) {
    line <- style[[paste0("border_", name)]]
    choice(lines, if (is.null(line)) style$border else line, paste0("border_", name))
  }
  list(
    font_name = style$font_name, font_size = number_field(style, "font_size", 1, 409),
    bold = flag_field(style, "bold"), italic = flag_field(style, "italic"),
    strikeout = flag_field(style, "strikeout"), underline = underline,
    font_color = colour_index(style$font_color, "font_color"), num_format = num_format,
    align = choice(horizontal, style$align, "align"), valign = choice(vertical, style$valign, "valign"),
    wrap = flag_field(style, "wrap"), indent = as.integer(number_field(style, "indent", 0, 15)),
    rotation = as.integer(number_field(style, "rotation", -90, 90)),
    border_left = side("left"), border_right = side("right"), border_top = side("top"),
    border_bottom = side("bottom"), border_color = colour_index(style$border_color, "border_color"),
    fill = colour_index(style$fill, "fill"), locked = flag_field(style, "locked"), hidden = flag_field(style, "hidden")
  )
}

# The workbook's id of a style (NULL: the default), added on first use; with
# `num_format`, the style given that format when it has none of its own.
style_id <- function(workbook, style, num_format = "") {
  if (is.null(style)) {
    if (num_format == "") return(0)
    style <- xls_style()
  }
  if (!inherits(style, "folharo_style"))
    abort(sprintf("`style` must be made by xls_style(), not %s.", describe(style)), "style")
  if (num_format != "" && (is.null(style$num_format) || identical(style$num_format, "General")))
    style$num_format <- num_format
  fields <- native_fields(style)
  key <- paste(names(fields), unlist(fields), sep = "=", collapse = "\r")
  id <- workbook$styles[[key]]
  if (is.null(id)) {
    result <- .Call(C_workbook_add_style, workbook$handle, fields)
    check_status(result[[1]], "Can't add the style")
    id <- result[[2]]
    assign(key, id, envir = workbook$styles)
  }
  id
}
