# Run by CPack on the staged files: the package's lintian overrides, in
# the package only, not in an install of the project.
file(GLOB programs LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin")
foreach(bin IN LISTS programs)
    get_filename_component(prefix "${bin}" DIRECTORY)
    file(MAKE_DIRECTORY "${prefix}/share/lintian/overrides")
    file(COPY_FILE "${CPACK_TYPONAUT_LINTIAN_OVERRIDES}" "${prefix}/share/lintian/overrides/typonaut")
endforeach()
