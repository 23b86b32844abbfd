#!/usr/bin/env bash
# Stands in for the desktop browser under Wine: records the URL, opens nothing.
echo "$*" >> "${WINEPREFIX:-/tmp}/fake-browser.log"
