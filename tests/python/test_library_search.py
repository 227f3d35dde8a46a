"""Where the package looks for the library, on Windows and on Linux.

The search is a function of the platform, the environment, the package's
folder and the files present, so the Windows order is checked here on any
machine, against a made-up Windows file system."""

from __future__ import annotations

import pytest

from kestrix import _native

PACKAGE = r"C:\Python312\Lib\site-packages\kestrix"
SITE = r"C:\Python312\Lib\site-packages"


def windows_search(files: set[str], **environ: str) -> list[str]:
    return _native._candidates(platform="win32", environ=environ, package_dir=PACKAGE,
                               is_file=lambda path: path in files)


@pytest.mark.parametrize(
    "files, environ, first",
    [
        # the package's own folder, either name, the zip's name first
        ({PACKAGE + r"\libkestrix.dll", PACKAGE + r"\kestrix.dll"}, {}, PACKAGE + r"\kestrix.dll"),
        ({PACKAGE + r"\libkestrix.dll"}, {}, PACKAGE + r"\libkestrix.dll"),
        # beside the package (the folder holding it)
        ({SITE + r"\libkestrix.dll"}, {}, SITE + r"\libkestrix.dll"),
        # on PATH, in PATH's order, empty entries skipped
        ({r"D:\kx\bin\libkestrix.dll", r"E:\other\kestrix.dll"},
         {"PATH": r"C:\Windows;;D:\kx\bin;E:\other"}, r"D:\kx\bin\libkestrix.dll"),
        # the package's folder before PATH
        ({PACKAGE + r"\kestrix.dll", r"D:\kx\bin\kestrix.dll"}, {"PATH": r"D:\kx\bin"}, PACKAGE + r"\kestrix.dll"),
        # KESTRIX_LIBRARY before everything, even a file not (yet) there
        ({PACKAGE + r"\kestrix.dll"}, {"KESTRIX_LIBRARY": r"F:\my\kestrix.dll"}, r"F:\my\kestrix.dll"),
        # nothing found: the bare names, for Windows' own search
        (set(), {"PATH": r"C:\Windows"}, "kestrix.dll"),
    ],
)
def test_windows_search_order(files: set[str], environ: dict[str, str], first: str) -> None:
    found = windows_search(files, **environ)
    assert found[0] == first
    # every candidate is a DLL, and the bare names always close the list
    assert found[-2:] == ["kestrix.dll", "libkestrix.dll"]
    assert all(candidate.endswith(".dll") for candidate in found)


def test_windows_search_lists_only_files_that_are_there() -> None:
    present = {PACKAGE + r"\libkestrix.dll", r"D:\kx\bin\kestrix.dll"}
    found = windows_search(present, PATH=r"C:\Windows;D:\kx\bin")
    assert found == [PACKAGE + r"\libkestrix.dll", r"D:\kx\bin\kestrix.dll", "kestrix.dll", "libkestrix.dll"]


def test_linux_search_never_looks_for_a_dll() -> None:
    found = _native._candidates(platform="linux", environ={"PATH": "/usr/bin"}, package_dir="/site/kestrix",
                                is_file=lambda path: True)
    assert found[-1] == "libkestrix.so"
    assert not any(candidate.endswith(".dll") for candidate in found)


@pytest.mark.parametrize(
    "files, environ, first",
    [
        # the copy a wheel carries inside the package, before the system's search
        ({"/site/kestrix/_bundle/libkestrix.so"}, {}, "/site/kestrix/_bundle/libkestrix.so"),
        # KESTRIX_LIBRARY still first
        ({"/site/kestrix/_bundle/libkestrix.so"}, {"KESTRIX_LIBRARY": "/my/libkestrix.so"}, "/my/libkestrix.so"),
        # no copy in the package (a source install): not listed
        (set(), {}, None),
    ],
)
def test_linux_search_takes_the_library_bundled_in_the_package(files: set[str], environ: dict[str, str],
                                                               first: str | None) -> None:
    found = _native._candidates(platform="linux", environ=environ, package_dir="/site/kestrix",
                                is_file=lambda path: path in files)
    if first is None:
        assert not any("_bundle" in candidate for candidate in found)
    else:
        assert found[0] == first
        assert found.index("/site/kestrix/_bundle/libkestrix.so") < found.index("libkestrix.so")
