# Run while CPack stages the Debian package: puts the copyright file and the
# package's changelog (changelog.Debian.gz, compressed as Debian wants it:
# gzip -9, without a time stamp) into the package's documentation folder.
# The changelog's date is SOURCE_DATE_EPOCH when it is set, so that a
# rebuild gives the same package.
file(INSTALL "${ZEB_DEBIAN_DIR}/copyright" DESTINATION "${ZEB_DEBIAN_DOCDIR}"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${ZEB_DEBIAN_DIR}/changelog.Debian"
"zeb-storage (${PROJECT_VERSION}-${ZEB_DEBIAN_RELEASE}) unstable; urgency=medium

  * Package of Zeb.Storage ${PROJECT_VERSION}; its changes are in
    /usr/share/doc/zeb-storage/CHANGELOG.md.

 -- ${ZEB_DEBIAN_MAINTAINER}  ${date}
")
execute_process(COMMAND gzip -9nf "${ZEB_DEBIAN_DIR}/changelog.Debian" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${ZEB_DEBIAN_DIR}/changelog.Debian")
endif()
file(INSTALL "${ZEB_DEBIAN_DIR}/changelog.Debian.gz" DESTINATION "${ZEB_DEBIAN_DOCDIR}"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
