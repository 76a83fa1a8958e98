\name{folharo_version}
\alias{folharo_version}
\title{The version of the Folharo writer in the package}
\description{The version of the C++ writer compiled into the package, as its C interface gives it.}
\usage{folharo_version()}
\value{A string such as \code{"1.0.0"}.}
\examples{folharo_version()}
