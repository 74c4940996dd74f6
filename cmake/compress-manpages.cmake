# SPDX-License-Identifier: ISC
# Run by CPack on the staging tree of a binary package: Debian and the RPM
# distributions ship manual pages compressed, while a plain `cmake --install`
# leaves them as written. gzip -n keeps the name and time out of the result.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER pages INCLUDE REGEX "/man/man[1-9]/[^/]+[.][1-9]$")
if(NOT pages)
	message(FATAL_ERROR "no manual page staged in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(page IN LISTS pages)
	execute_process(COMMAND gzip -9n "${page}" RESULT_VARIABLE rc)
	if(NOT rc EQUAL 0)
		message(FATAL_ERROR "gzip ${page} failed")
	endif()
endforeach()
