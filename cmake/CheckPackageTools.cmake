# Run by cpack before it builds the package: the library dependencies are
# read off the binaries by dpkg-shlibdeps, which only dpkg-dev brings.
if(CPACK_GENERATOR STREQUAL "DEB")
    foreach(tool dpkg-deb dpkg-shlibdeps)
        find_program(CORVANE_${tool} ${tool})
        if(NOT CORVANE_${tool})
            message(FATAL_ERROR
                "${tool} is missing, and the Debian package needs it: install the Debian "
                "package dpkg-dev (apt-get install -y dpkg-dev) and run cpack again.")
        endif()
    endforeach()
endif()
