"""Builds folharo._native from the writer's own C++ sources, so that the
package needs nothing installed beyond a C++20 compiler and pybind11."""
import os
import sys
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

here = Path(__file__).resolve().parent
writer = here.parent / "writer"
if not (writer / "include" / "folharo" / "Workbook.hpp").is_file():
    sys.exit("folharo: build from a checkout of the repository (the writer's sources are in ../writer)")

platform = ["file_system.cpp"] + (["win32_file_system.cpp", "win32_locale_rules.cpp"] if os.name == "nt" else
                                  ["posix_file_system.cpp", "posix_locale_rules.cpp", "posix_replacing_file.cpp"])
writer_sources = sorted(
    str(path.relative_to(here.parent).as_posix())
    for folder in ("api", "biff2", "biff8", "biff8/formula", "capi", "cfb", "common")
    for path in (writer / "src" / folder).glob("*.cpp")
) + [f"writer/src/platform/{name}" for name in platform]

# setuptools wants sources relative to setup.py.
sources = ["src/module.cpp", "src/cell_stream.cpp", "src/column_writer.cpp", "src/file_object_output.cpp"] + [f"../{path}" for path in writer_sources]

if os.name == "nt":
    compile_args = ["/std:c++20", "/W4", "/WX", "/utf-8"]
else:
    compile_args = ["-std=c++20", "-O2", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "-fvisibility=hidden"]
    # GCC 12 reports std::string assignments as overlapping copies at -O2 (GCC bug 105329).
    compile_args.append("-Wno-restrict")

extension = Pybind11Extension(
    "folharo._native",
    sources,
    include_dirs=[str(writer / "include"), str(writer / "src"), "src"],
    define_macros=[("FOLHARO_VERSION_STRING", '"1.0.0"')],
    extra_compile_args=compile_args,
    cxx_std=0,  # the standard is in compile_args
)

# FOLHARO_JOBS compiles that many sources at once, as the build scripts do.
ParallelCompile("FOLHARO_JOBS", default=0).install()
setup(ext_modules=[extension], cmdclass={"build_ext": build_ext})
