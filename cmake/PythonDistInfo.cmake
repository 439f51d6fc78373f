# Writes typonaut-VERSION.dist-info into the folder TyponautDistInfo, for
# the version TyponautVersion: what importlib.metadata and pip read of an
# installed package (no RECORD: no installer of Python's owns the files).
set(info "${TyponautDistInfo}/typonaut-${TyponautVersion}.dist-info")
file(MAKE_DIRECTORY "${info}")
file(WRITE "${info}/METADATA" "Metadata-Version: 2.1
Name: typonaut
Version: ${TyponautVersion}
Summary: Every string that one edit of a word gives, and the names that are one
License: MIT
Requires-Python: >=3.11
")
file(WRITE "${info}/INSTALLER" "cmake\n")
