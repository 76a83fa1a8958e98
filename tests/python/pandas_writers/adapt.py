"""pandas' own Excel writer tests (pandas/tests/io/excel/test_writers.py of
the installed pandas), adapted to run against the engine "folharo" on .xls:
only their engine lists change (the parametrize decorators of "ext",
"engine,ext" and "klass,ext"), each to folharo's one entry. Writes the
adapted file, conftest.py (this folder's pandas_conftest.py) and a pytest.ini
into FOLDER:

    python3 tests/python/pandas_writers/adapt.py FOLDER
    cd FOLDER && python3 -m pytest -q -p no:cacheprovider test_writers.py
"""
import ast
import pathlib
import shutil
import sys

import pandas

# The engine lists, by the names of their parameters, as folharo's one entry.
ENGINE_LISTS = {
    "ext": '[pytest.param(".xls", marks=td.skip_if_no("xlrd"))]',
    "engine,ext": '[pytest.param("folharo", ".xls", marks=td.skip_if_no("xlrd"))]',
    "klass,ext": '[pytest.param(FolharoWriter, ".xls")]',
}
PANDAS_MARKS = ("slow", "network", "db", "single_cpu")
KLASS_IMPORT = "from folharo.pandas_engine import FolharoWriter  # the engine of the klass,ext list\n"


def parametrized_names(decorator: ast.expr) -> str:
    """The parameter names of a pytest.mark.parametrize decorator ("" for any other)."""
    if not (isinstance(decorator, ast.Call) and isinstance(decorator.func, ast.Attribute)
            and decorator.func.attr == "parametrize" and decorator.args):
        return ""
    names = decorator.args[0]
    return names.value.replace(" ", "") if isinstance(names, ast.Constant) and isinstance(names.value, str) else ""


def adapt(source: str) -> str:
    lines = source.splitlines(keepends=True)
    replacements = []  # (first line index, end line index, new text)
    for node in ast.walk(ast.parse(source)):
        for decorator in getattr(node, "decorator_list", ()):
            names = parametrized_names(decorator)
            if names in ENGINE_LISTS:
                first = decorator.lineno - 1
                indent = lines[first][:len(lines[first]) - len(lines[first].lstrip())]
                replacements.append((first, decorator.end_lineno,
                                     f'{indent}@pytest.mark.parametrize("{names}", {ENGINE_LISTS[names]})\n'))
    if not any(text.lstrip().startswith('@pytest.mark.parametrize("engine,ext"') for _, _, text in replacements):
        sys.exit("adapt.py: this pandas' test_writers.py has no engine,ext list to rewrite")
    for first, end, text in sorted(replacements, reverse=True):
        lines[first:end] = [text]
    adapted = "".join(lines)
    first_import = adapted.index("\nimport ") + 1
    return adapted[:first_import] + KLASS_IMPORT + adapted[first_import:]


def main() -> None:
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    original = pathlib.Path(pandas.__file__).parent / "tests" / "io" / "excel" / "test_writers.py"
    (folder / "test_writers.py").write_text(adapt(original.read_text()))
    shutil.copyfile(pathlib.Path(__file__).with_name("pandas_conftest.py"), folder / "conftest.py")
    # The marks pandas' conftest names (registered by pandas' own pyproject.toml, which is not installed).
    marks = "".join(f"    {mark}: pandas' mark\n" for mark in PANDAS_MARKS)
    (folder / "pytest.ini").write_text(f"[pytest]\nmarkers =\n{marks}")
    print(f"adapt.py: {original} (pandas {pandas.__version__}) adapted into {folder}")


if __name__ == "__main__":
    main()
