#!/usr/bin/env bash
# Installs what `make bench` needs beyond the build packages, when missing:
# QuickFIX (the peer the table compares against) and Python for the table.
exec bash "$(dirname "$0")/install-deps.sh" libquickfix-dev python3
