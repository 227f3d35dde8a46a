"""The package's version: it loads only the libkestrix of the same version."""

__version__ = "0.2.0"
