# Installs the typonaut package into the site folder under the prefix of
# this install, which `cmake --install --prefix` may change after the
# build, with its metadata (typonaut-VERSION.dist-info) beside it. Set by
# the install code before it: TyponautPythonFiles, TyponautPythonVersion,
# TyponautPythonInstallDir (empty: chosen here) and TyponautVersion.
set(site "${TyponautPythonInstallDir}")
if(NOT site)
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        set(site lib/python3/dist-packages)
    elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
        set(site lib/python${TyponautPythonVersion}/dist-packages)
    else()
        set(site lib/python${TyponautPythonVersion}/site-packages)
    endif()
endif()
file(INSTALL ${TyponautPythonFiles} DESTINATION "${CMAKE_INSTALL_PREFIX}/${site}/typonaut")
set(TyponautDistInfo "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${site}")
include(${CMAKE_CURRENT_LIST_DIR}/PythonDistInfo.cmake)
message(STATUS "Installing: ${TyponautDistInfo}/typonaut-${TyponautVersion}.dist-info")
