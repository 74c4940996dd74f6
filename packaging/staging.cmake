# SPDX-License-Identifier: ISC
# Run by CPack on the staging tree of a binary package, after the install.
# It compresses the manual pages, which Debian and the RPM distributions
# ship compressed while a plain `cmake --install` leaves them as written;
# adds what each kind of package carries beside the program, made from the
# files the project keeps; then gives every directory mode 0755 whatever
# the umask:
#   DEB  usr/share/doc/tailat/copyright, machine-readable (DEP-5), from
#        LICENSE and packaging/copyright.in, and
#        usr/share/doc/tailat/changelog.gz, from NEWS.md;
#   RPM  usr/share/licenses/tailat/LICENSE, and the package's %changelog,
#        from NEWS.md;
#   any other (TGZ, STGZ...)  share/doc/tailat/LICENSE under its prefix.

set(src "${CPACK_TAILAT_SOURCE_DIR}")
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(work "${CPACK_TOPLEVEL_DIRECTORY}")
set(name "${CPACK_PACKAGE_NAME}")
set(contact "${CPACK_PACKAGE_CONTACT}")

# pop_line(TEXT LINE): moves the first line of variable TEXT, without its
# newline, into variable LINE. Lines are cut by hand, not made a list, so
# that a semicolon or a bracket in them is only text.
macro(pop_line text line)
	string(FIND "${${text}}" "\n" eol)
	if(eol EQUAL -1)
		set(${line} "${${text}}")
		set(${text} "")
	else()
		string(SUBSTRING "${${text}}" 0 ${eol} ${line})
		math(EXPR eol "${eol} + 1")
		string(SUBSTRING "${${text}}" ${eol} -1 ${text})
	endif()
endmacro()

# gzip_n(FILE): FILE replaced by FILE.gz, with no name or time in it.
function(gzip_n file)
	file(REMOVE "${file}.gz")
	execute_process(COMMAND gzip -9n "${file}" RESULT_VARIABLE rc)
	if(NOT rc EQUAL 0)
		message(FATAL_ERROR "gzip ${file} failed")
	endif()
endfunction()

# stage(FILE DIR): FILE copied, mode 0644, into DIR of the staging tree.
function(stage file dir)
	file(MAKE_DIRECTORY "${root}/${dir}")
	file(COPY "${file}" DESTINATION "${root}/${dir}"
		FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# date_names(Y M D WEEKDAY MONTH): the English abbreviations both changelog
# forms want, worked out here so that the locale plays no part.
function(date_names y m d weekday_var month_var)
	set(weekdays Sun Mon Tue Wed Thu Fri Sat)
	set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
	set(offsets 0 3 2 5 0 3 5 1 4 6 2 4) # Sakamoto's day-of-week method
	math(EXPR i "${m} - 1")
	list(GET offsets ${i} t)
	if(m LESS 3)
		math(EXPR y "${y} - 1")
	endif()
	math(EXPR w "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${t} + ${d}) % 7")
	list(GET weekdays ${w} weekday)
	list(GET months ${i} month)
	set(${weekday_var} ${weekday} PARENT_SCOPE)
	set(${month_var} ${month} PARENT_SCOPE)
endfunction()

# NEWS.md, newest entry first, as a Debian changelog (deb_changelog) and as
# an RPM %changelog (rpm_changelog). An entry is a "## VERSION (YYYY-MM-DD)"
# heading and items "- text" continued on lines indented by two spaces;
# what comes before the first heading introduces the file and is left out.
macro(close_entry)
	if(NOT version STREQUAL "")
		if(NOT items)
			message(FATAL_ERROR "NEWS.md: the entry for ${version} has no items")
		endif()
		date_names(${year} ${month} ${day} wd mon)
		if(NOT deb_changelog STREQUAL "")
			string(APPEND deb_changelog "\n")
			string(APPEND rpm_changelog "\n")
		endif()
		string(APPEND deb_changelog "${name} (${version}) unstable; urgency=medium\n\n"
			"${deb_items}\n -- ${contact}  ${wd}, ${day} ${mon} ${year} 00:00:00 +0000\n")
		# The newest entry is this package's release; the older ones were
		# each the first release of their version.
		set(release 1)
		if(rpm_changelog STREQUAL "" AND CPACK_RPM_PACKAGE_RELEASE)
			set(release ${CPACK_RPM_PACKAGE_RELEASE})
		endif()
		string(APPEND rpm_changelog
			"* ${wd} ${mon} ${day} ${year} ${contact} - ${version}-${release}\n${rpm_items}")
	endif()
endmacro()

function(read_news)
	file(READ "${src}/NEWS.md" text)
	set(deb_changelog "")
	set(rpm_changelog "")
	set(version "")
	set(newest "")
	set(in_item FALSE)
	set(lineno 0)
	while(NOT text STREQUAL "")
		pop_line(text line)
		math(EXPR lineno "${lineno} + 1")
		if(line MATCHES "^## ")
			if(NOT line MATCHES "^## ([0-9][0-9A-Za-z.+~]*) [(]([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])[)]$")
				message(FATAL_ERROR "NEWS.md:${lineno}: a heading must read '## VERSION (YYYY-MM-DD)': ${line}")
			endif()
			set(next_version "${CMAKE_MATCH_1}")
			set(next_date "${CMAKE_MATCH_2};${CMAKE_MATCH_3};${CMAKE_MATCH_4}")
			if(CMAKE_MATCH_3 LESS 1 OR CMAKE_MATCH_3 GREATER 12 OR CMAKE_MATCH_4 LESS 1 OR CMAKE_MATCH_4 GREATER 31)
				message(FATAL_ERROR "NEWS.md:${lineno}: no such date: ${line}")
			endif()
			close_entry()
			set(version "${next_version}")
			list(GET next_date 0 year)
			list(GET next_date 1 month)
			list(GET next_date 2 day)
			if(newest STREQUAL "")
				set(newest "${version}")
			endif()
			set(items 0)
			set(deb_items "")
			set(rpm_items "")
			set(in_item FALSE)
		elseif(version STREQUAL "")
			# The introduction, before the first entry.
		elseif(line MATCHES "^- (.*[^ ])$")
			math(EXPR items "${items} + 1")
			string(APPEND deb_items "  * ${CMAKE_MATCH_1}\n")
			string(REPLACE "%" "%%" item "${CMAKE_MATCH_1}")
			string(APPEND rpm_items "- ${item}\n")
			set(in_item TRUE)
		elseif(line MATCHES "^  ([^ ].*[^ ]|[^ ])$" AND in_item)
			string(APPEND deb_items "    ${CMAKE_MATCH_1}\n")
			string(REPLACE "%" "%%" item "${CMAKE_MATCH_1}")
			string(APPEND rpm_items "  ${item}\n")
		elseif(line STREQUAL "")
			set(in_item FALSE)
		else()
			message(FATAL_ERROR "NEWS.md:${lineno}: neither an item '- text', its "
				"continuation indented by two spaces, a heading nor a blank line: '${line}'")
		endif()
	endwhile()
	close_entry()
	if(NOT newest STREQUAL CPACK_PACKAGE_VERSION)
		message(FATAL_ERROR "NEWS.md has no entry for ${CPACK_PACKAGE_VERSION} at the top "
			"(its newest is '${newest}')")
	endif()
	set(deb_changelog "${deb_changelog}" PARENT_SCOPE)
	set(rpm_changelog "${rpm_changelog}" PARENT_SCOPE)
endfunction()

# The Copyright field and the licence text of a DEP-5 copyright file, from
# LICENSE: its "Copyright (c) ..." lines, and the text after them.
function(read_license)
	file(READ "${src}/LICENSE" text)
	set(copyright "")
	set(body "")
	set(blank "")
	while(NOT text STREQUAL "")
		pop_line(text line)
		if(line MATCHES "^Copyright [(]c[)] (.+)$")
			if(NOT copyright STREQUAL "")
				string(APPEND copyright "\n ")
			endif()
			string(APPEND copyright "${CMAKE_MATCH_1}")
		elseif(copyright STREQUAL "")
			# The title, before the copyright lines.
		elseif(line STREQUAL "")
			if(NOT body STREQUAL "")
				string(APPEND blank "\n .")
			endif()
		else()
			string(APPEND body "${blank}\n ${line}")
			set(blank "")
		endif()
	endwhile()
	if(copyright STREQUAL "" OR body STREQUAL "")
		message(FATAL_ERROR "LICENSE: no 'Copyright (c) ...' line followed by the licence")
	endif()
	string(SUBSTRING "${body}" 1 -1 body)
	set(copyright "${copyright}" PARENT_SCOPE)
	set(license "${body}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE pages "${root}/*")
list(FILTER pages INCLUDE REGEX "/man/man[1-9]/[^/]+[.][1-9]$")
if(NOT pages)
	message(FATAL_ERROR "no manual page staged in ${root}")
endif()
foreach(page IN LISTS pages)
	gzip_n("${page}")
endforeach()

if(CPACK_GENERATOR STREQUAL "DEB")
	read_news()
	file(WRITE "${work}/changelog" "${deb_changelog}")
	gzip_n("${work}/changelog")
	stage("${work}/changelog.gz" usr/share/doc/${name})

	read_license()
	configure_file("${src}/packaging/copyright.in" "${work}/copyright" @ONLY)
	stage("${work}/copyright" usr/share/doc/${name})
elseif(CPACK_GENERATOR STREQUAL "RPM")
	read_news()
	file(WRITE "${work}/rpm-changelog" "${rpm_changelog}")
	set(CPACK_RPM_CHANGELOG_FILE "${work}/rpm-changelog")
	stage("${src}/LICENSE" usr/share/licenses/${name})
else()
	stage("${src}/LICENSE" "${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${name}")
endif()

# CPack makes directories with its default permissions less the umask.
file(GLOB_RECURSE dirs LIST_DIRECTORIES true "${root}/*")
foreach(dir IN LISTS dirs ITEMS "${root}")
	if(IS_DIRECTORY "${dir}" AND NOT IS_SYMLINK "${dir}")
		file(CHMOD "${dir}" PERMISSIONS
			OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
	endif()
endforeach()
