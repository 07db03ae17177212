# The Windows build's libraries: static ones built from Debian's source packages by
# scripts/windows-deps.sh, and the header-only ones copied there from Debian's -dev packages.
# Where Linux uses OpenSSL, libcurl, GLib and libsecret, the Windows build uses the system's
# own services (BCrypt, WinHTTP, the NLS functions, DPAPI).
find_package(Threads REQUIRED)
set(deps "${VELMORA_WINDOWS_DEPS}")
if(NOT EXISTS "${deps}/lib/libsqlite3.a")
  message(FATAL_ERROR "The Windows libraries are missing from ${deps}: run scripts/windows-deps.sh")
endif()

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION "${deps}/lib/libsqlite3.a"
                      INTERFACE_INCLUDE_DIRECTORIES "${deps}/include")
add_library(velmora_zlib STATIC IMPORTED)
set_target_properties(velmora_zlib PROPERTIES IMPORTED_LOCATION "${deps}/lib/libz.a")
add_library(LibArchive::LibArchive STATIC IMPORTED)
set_target_properties(LibArchive::LibArchive PROPERTIES IMPORTED_LOCATION "${deps}/lib/libarchive.a"
                      INTERFACE_INCLUDE_DIRECTORIES "${deps}/include"
                      INTERFACE_COMPILE_DEFINITIONS LIBARCHIVE_STATIC
                      INTERFACE_LINK_LIBRARIES "velmora_zlib;bcrypt")
# expat, for the XML files the user imports (calendar years, official lists).
if(NOT EXISTS "${deps}/lib/libexpat.a")
  message(FATAL_ERROR "expat is missing from ${deps}: run scripts/windows-deps.sh")
endif()
add_library(EXPAT::EXPAT STATIC IMPORTED)
set_target_properties(EXPAT::EXPAT PROPERTIES IMPORTED_LOCATION "${deps}/lib/libexpat.a"
                      INTERFACE_INCLUDE_DIRECTORIES "${deps}/include"
                      INTERFACE_COMPILE_DEFINITIONS XML_STATIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${deps}/include")
add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${deps}/include"
                      INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
# cpp-httplib as Debian ships it: the header and its compiled half (libcpp-httplib), without TLS.
if(NOT EXISTS "${deps}/lib/libcpp-httplib.a")
  message(FATAL_ERROR "cpp-httplib's library is missing from ${deps}: run scripts/windows-deps.sh")
endif()
add_library(PkgConfig::HTTPLIB STATIC IMPORTED)
set_target_properties(PkgConfig::HTTPLIB PROPERTIES IMPORTED_LOCATION "${deps}/lib/libcpp-httplib.a"
                      INTERFACE_INCLUDE_DIRECTORIES "${deps}/include"
                      INTERFACE_LINK_LIBRARIES "ws2_32;crypt32")

# libsodium, static (its headers then declare no DLL imports); its random source is advapi32's.
if(NOT EXISTS "${deps}/lib/libsodium.a")
  message(FATAL_ERROR "libsodium is missing from ${deps}: run scripts/windows-deps.sh")
endif()
add_library(PkgConfig::SODIUM STATIC IMPORTED)
set_target_properties(PkgConfig::SODIUM PROPERTIES IMPORTED_LOCATION "${deps}/lib/libsodium.a"
                      INTERFACE_INCLUDE_DIRECTORIES "${deps}/include"
                      INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC
                      INTERFACE_LINK_LIBRARIES "advapi32")

# Wide-character Windows functions by default, Windows 10's API, and the C runtime's
# localtime_r and gmtime_r.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00
                        _POSIX_THREAD_SAFE_FUNCTIONS)

# The tests and any program CMake runs at build time go through Wine, in a Wine prefix of this
# build's own (tests/support/wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/support/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")
