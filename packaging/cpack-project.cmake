# SPDX-License-Identifier: ISC
# Read by cpack once for each generator it runs. A source package is a copy
# of the tree, not an install of the project: there is no staging tree for
# CPACK_PRE_BUILD_SCRIPTS to finish, so it runs for binary packages only.
if(NOT CPACK_INSTALL_CMAKE_PROJECTS)
	unset(CPACK_PRE_BUILD_SCRIPTS)
endif()
