# korvex_pkg_modules(NAME module...): the pkg-config modules as the imported target PkgConfig::NAME.
# Windows builds link the dependency prefix's static libraries, which need the libraries they use
# themselves too: there the target carries pkg-config's --static link flags.
find_package(PkgConfig REQUIRED)

macro(korvex_pkg_modules name)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  if(WIN32)
    set_property(TARGET PkgConfig::${name} PROPERTY INTERFACE_LINK_LIBRARIES "${${name}_STATIC_LDFLAGS}")
  endif()
endmacro()
