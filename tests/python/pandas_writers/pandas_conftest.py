"""conftest.py of pandas' own Excel writer tests run against the engine
"folharo" (adapt.py): pandas' fixtures, folharo's engine, and the tests that
check another engine's own behaviour, each expected to fail for the reason
given (strictly: one that passes fails the run, so the list stays true)."""
import importlib.util
import warnings

import pytest
import xlrd

import folharo  # noqa: F401  (registers the engine "folharo")
import pandas
import pandas.compat._optional as pandas_optional

# pandas' fixtures (frame, tsframe, float_frame, tz_aware_fixture, datapath, ...) where the installed pandas has them.
pytest_plugins = [name for name in ("pandas.conftest", "pandas.tests.io.excel.conftest")
                  if importlib.util.find_spec(name) is not None]

# pandas 1.5 asks for xlrd 2.0.1 and refuses Debian 12's xlrd 1.2.0 on its version number alone, though 1.2.0
# reads .xls files as well.
pandas_optional.VERSIONS["xlrd"] = xlrd.__VERSION__

PANDAS_2 = int(pandas.__version__.split(".")[0]) >= 2


@pytest.fixture(autouse=True)
def folharo_writes_xls():
    """folharo as pandas' .xls writer, for the tests that name no engine (TestRoundTrip): on pandas 2 it is
    the default, on pandas 1.5 the option (deprecated there, with a FutureWarning) chooses it over xlwt."""
    if not PANDAS_2:
        quietly(pandas.set_option, "io.excel.xls.writer", "folharo")
    yield
    if not PANDAS_2:
        quietly(pandas.reset_option, "io.excel.xls.writer")


def quietly(change, *arguments):
    """An option changed without pandas 1.5's FutureWarning for the deprecated option, which no test expects."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", FutureWarning)
        change(*arguments)


# Test (its name without parameters) -> (whether it fails on this pandas, why): it checks another engine's own
# behaviour.
OTHER_ENGINES = {
    "test_engine_kwargs": (True, "its table holds each other engine's library's own message for an unknown "
                                 "keyword; folharo takes none and says TypeError: the folharo engine takes no "
                                 "engine arguments: ['foo'] (tests/python/test_pandas.py)"),
}


def pytest_collection_modifyitems(items):
    for item in items:
        fails, reason = OTHER_ENGINES.get(item.originalname, (False, ""))
        if fails:
            item.add_marker(pytest.mark.xfail(reason=reason, strict=True))
