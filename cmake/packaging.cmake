# SPDX-License-Identifier: ISC
# Binary and source packages, made with cpack from a configured build:
#   (cd build && cpack -G DEB)      tailat_1.0.0_<arch>.deb
#   (cd build && cpack -G RPM)      tailat-1.0.0-1.<arch>.rpm
#   cmake --build build --target package_source     tailat-1.0.0.tar.gz
# The licence, the changelogs and the final modes are added to a binary
# package's staging tree by packaging/staging.cmake; a plain
# `cmake --install` installs the program and its manual page alone.

set(TAILAT_PACKAGE_CONTACT "tailat maintainers <tailat@example.org>" CACHE STRING
	"Maintainer named in the binary packages and their changelogs, as Name <address>")
if(NOT TAILAT_PACKAGE_CONTACT MATCHES "^[^<>@,]*[^<>@, ] <[^<>@ ]+@[^<>@ ]+[.][^<>@ ]+>$")
	message(FATAL_ERROR "TAILAT_PACKAGE_CONTACT must read 'Name <user@host.domain>', with no comma, "
		"not '${TAILAT_PACKAGE_CONTACT}'")
endif()

# Values pass to cpack as they are written here, backslashes included.
set(CPACK_VERBATIM_VARIABLES ON)

set(CPACK_PACKAGE_NAME tailat)
set(CPACK_PACKAGE_VENDOR "The tailat authors")
set(CPACK_PACKAGE_CONTACT "${TAILAT_PACKAGE_CONTACT}")
# One summary for both: Debian's synopsis is written in lower case, an
# RPM's summary begins with a capital.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(SUBSTRING "${PROJECT_DESCRIPTION}" 0 1 first)
string(SUBSTRING "${PROJECT_DESCRIPTION}" 1 -1 rest)
string(TOUPPER "${first}" first)
set(CPACK_RPM_PACKAGE_SUMMARY "${first}${rest}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
	"tailat TEXT POSITION writes, as one line on standard output, the part of\n"
	"TEXT that starts at the 1-based byte POSITION and runs to its end.\n"
	"Positions count bytes, not characters, and every byte passes through\n"
	"unchanged. A position with no byte there, a number too large for 32 bits\n"
	"and a failed write are reported on standard error with a non-zero exit\n"
	"status.")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
# Shown by the generators that ask for a licence to be accepted.
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")

# The staging scripts read the project's own files: NEWS.md, LICENSE and
# the templates under packaging/.
set(CPACK_TAILAT_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/packaging/cpack-project.cmake")
# Binary packages only; packaging/cpack-project.cmake drops it for the
# source package, which is a copy of the tree.
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/staging.cmake")

# CPack makes directories with these permissions less the umask: this keeps
# a lax umask out, and packaging/staging.cmake then sets them outright.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
	OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE ISC)
set(CPACK_RPM_PACKAGE_GROUP Applications/Text)
# The manual and licence directories belong to the system, not to us.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
	/usr/share/man /usr/share/man/man1 /usr/share/licenses)
set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/tailat/LICENSE")
# xz without threads: the payload must not depend on the number of CPUs or
# on the host's default compressor.
set(CPACK_RPM_COMPRESSION_TYPE xz)
# The same package for the same sources and SOURCE_DATE_EPOCH, wherever and
# whenever it is built. The executable is stripped and no debuginfo package
# goes with it, so neither is made, nor /usr/lib/.build-id links to it.
string(JOIN "\n" CPACK_RPM_SPEC_MORE_DEFINE
	"%define packager ${TAILAT_PACKAGE_CONTACT}"
	"%define use_source_date_epoch_as_buildtime 1"
	"%define clamp_mtime_to_source_date_epoch 1"
	"%define _buildhost reproducible"
	"%define _build_id_links none"
	"%define debug_package %{nil}")

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}")
# Everything in the tree but version control, build directories (build*/
# at the top, as .gitignore has it), packages and editors' leftovers.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" top "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES
	"/\\.git/" "/\\.git$"
	"^${top}/build[^/]*/" "^${top}/build[^/]*$"
	"/_CPack_Packages/"
	"\\.(deb|rpm)$" "^${top}/${CPACK_SOURCE_PACKAGE_FILE_NAME}\\.tar\\."
	"~$" "\\.sw[a-p]$" "/\\.#" "/#[^/]*#$")

include(CPack)
