"""The library's reports go to the logger "zeb_storage", on the thread whose
call made them, and not to standard error."""

import concurrent.futures
import logging
import subprocess
import sys
import threading

import pytest

import zeb_storage

NOT_FOUND_PLACE = ("tarnix/zeb/storage/src/zeb_storage_win32", 366,
                   "kest::tarnix::zeb::BitmapStorageWin32::findId")


class Kept(logging.Handler):
    def __init__(self):
        super().__init__(logging.DEBUG)
        self.records = []

    def emit(self, record):
        self.records.append(record)


@pytest.fixture
def kept():
    handler = Kept()
    logger = logging.getLogger("zeb_storage")
    logger.addHandler(handler)
    yield handler.records
    logger.removeHandler(handler)


def test_a_report_is_a_warning_of_the_librarys_place(store_dir, kept):
    with zeb_storage.open_store(store_dir) as store:
        with pytest.raises(zeb_storage.BitmapNotFoundError) as raised:
            store.read(99)
    [record] = kept
    assert (record.name, record.levelname, record.getMessage()) == (
        "zeb_storage", "WARNING", "Bitmap not found [bitmap=99]")
    assert (record.pathname, record.lineno, record.funcName) == NOT_FOUND_PLACE
    assert (record.zeb_report,) == raised.value.reports


def test_reports_that_end_in_no_exception_are_logged_too(store_dir, kept):
    (store_dir / "notes.txt").write_bytes(b"")
    with zeb_storage.open_store(store_dir) as store:
        assert [entry.name for entry in store.skipped_files] == ["notes.txt"]
    assert [record.getMessage() for record in kept] == [
        "Not a bitmap file name [name=notes.txt]"]


def test_each_thread_logs_its_own_calls_reports(store_dir, kept):
    with zeb_storage.open_store(store_dir) as store:
        def work(index):
            for _ in range(10):
                with pytest.raises(KeyError):
                    store.read(1000 + index)
            return threading.get_ident()

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            threads = list(pool.map(work, range(4)))
    made = {(record.thread, record.getMessage()) for record in kept}
    assert len(kept) == 40
    assert made == {(thread, f"Bitmap not found [bitmap={1000 + index}]")
                    for index, thread in enumerate(threads)}


def test_a_handler_that_fails_stops_neither_the_call_nor_its_error(store_dir, monkeypatch):
    unraisable = []
    monkeypatch.setattr(sys, "unraisablehook", unraisable.append)

    class Failing(logging.Handler):
        def handle(self, record):
            raise RuntimeError("a handler that fails")

    logger = logging.getLogger("zeb_storage")
    handler = Failing()
    logger.addHandler(handler)
    try:
        with zeb_storage.open_store(store_dir) as store:
            store.new(1, "gray", 1, 1)
            with pytest.raises(zeb_storage.BitmapNotFoundError):
                store.info(2)
            assert list(store) == [1]
    finally:
        logger.removeHandler(handler)
    assert unraisable == []


QUIET_CHILD = r"""
import logging, sys, zeb_storage
(folder,) = sys.argv[1:]
with zeb_storage.open_store(folder) as store:
    try:
        store.read(5)
    except KeyError:
        pass
print(len(store.skipped_files))
logging.basicConfig(format="%(name)s %(levelname)s %(message)s")
with zeb_storage.open_store(folder) as store:
    pass
"""


def test_nothing_goes_to_standard_error_until_logging_is_configured(store_dir):
    (store_dir / "notes.txt").write_bytes(b"")
    done = subprocess.run([sys.executable, "-c", QUIET_CHILD, str(store_dir)],
                          capture_output=True, text=True, check=False)
    assert (done.returncode, done.stdout) == (0, "1\n")
    assert done.stderr == "zeb_storage WARNING Not a bitmap file name [name=notes.txt]\n"


def test_a_handler_may_use_the_store_without_changing_the_error(store_dir):
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "gray", 1, 1)
        seen = []

        class Using(logging.Handler):
            def emit(self, record):
                seen.append((record.getMessage(), store[1].id))

        logger = logging.getLogger("zeb_storage")
        handler = Using()
        logger.addHandler(handler)
        try:
            with pytest.raises(zeb_storage.BitmapNotFoundError) as raised:
                store.read(99)
        finally:
            logger.removeHandler(handler)
    assert [report.message for report in raised.value.reports] == [
        "Bitmap not found [bitmap=99]"]
    assert seen == [("Bitmap not found [bitmap=99]", 1)]
