# SPDX-License-Identifier: ISC
# Binary and source packages, made with cpack from a configured build.
set(CPACK_PACKAGE_NAME tailat)
set(CPACK_PACKAGE_CONTACT "tailat developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
	"tailat TEXT POSITION writes, as one line on standard output, the part of\n"
	"TEXT that starts at the 1-based byte POSITION and runs to its end.\n"
	"Positions count bytes, not characters, and every byte passes through\n"
	"unchanged. A position with no byte there, a number too large for 32 bits\n"
	"and a failed write are reported on standard error with a non-zero exit\n"
	"status.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress-manpages.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
