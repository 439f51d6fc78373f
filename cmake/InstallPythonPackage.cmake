# Installs the typonaut package into the site folder under the prefix of
# this install, which `cmake --install --prefix` may change after the
# build. Set by the install code before it: TyponautPythonFiles,
# TyponautPythonVersion and TyponautPythonInstallDir (empty: chosen here).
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
