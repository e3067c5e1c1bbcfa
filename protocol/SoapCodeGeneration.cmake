# Shared set-up of the SOAP services: the gSOAP runtime through pkg-config
# (its Cflags change the layout of struct soap, so every user of stdsoap2.h
# takes them) and the soapcpp2 step that turns an interface description into
# code in the build tree.

find_package(PkgConfig REQUIRED)
pkg_check_modules(GSOAPPP REQUIRED IMPORTED_TARGET GLOBAL gsoap++)
find_program(QC_SOAPCPP2 soapcpp2 REQUIRED)
set(QC_GSOAP_IMPORT_DIR /usr/share/gsoap/import CACHE PATH "soapcpp2 import folder")

# qc_soapcpp2(<description> <C++ namespace> <service name> <out prefix>
#             [<more service names>...])
# Runs soapcpp2 with service classes derived from the context and the code in
# its own C++ namespace. Sets <out prefix>_DIR, <out prefix>_TYPES (the
# serializers), <out prefix>_PROXY and <out prefix>_SERVICE (sources) in the
# caller's scope; for a description with more services, also
# <out prefix>_<name>_PROXY and <out prefix>_<name>_SERVICE for each of them. Generated code is compiled without warnings: it is not ours
# to fix.
function(qc_soapcpp2 description namespace service out)
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/${namespace})
  set(_types ${_dir}/${namespace}C.cpp)
  set(_proxy ${_dir}/${namespace}${service}Proxy.cpp)
  set(_service ${_dir}/${namespace}${service}Service.cpp)
  set(_headers ${_dir}/${namespace}H.h ${_dir}/${namespace}Stub.h ${_dir}/${namespace}${service}Proxy.h
               ${_dir}/${namespace}${service}Service.h)
  set(_more)
  foreach(_name IN LISTS ARGN)
    set(_more_proxy ${_dir}/${namespace}${_name}Proxy.cpp)
    set(_more_service ${_dir}/${namespace}${_name}Service.cpp)
    list(APPEND _more ${_more_proxy} ${_more_service})
    list(APPEND _headers ${_dir}/${namespace}${_name}Proxy.h ${_dir}/${namespace}${_name}Service.h)
    set(${out}_${_name}_PROXY ${_more_proxy} PARENT_SCOPE)
    set(${out}_${_name}_SERVICE ${_more_service} PARENT_SCOPE)
  endforeach()
  add_custom_command(
    OUTPUT ${_types} ${_proxy} ${_service} ${_more} ${_headers}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${QC_SOAPCPP2} -i -q${namespace} -L -w -x -I${QC_GSOAP_IMPORT_DIR} -d ${_dir} ${description}
    DEPENDS ${description}
    COMMENT "soapcpp2 ${description}"
    VERBATIM)
  set_source_files_properties(${_types} ${_proxy} ${_service} ${_more} PROPERTIES GENERATED TRUE COMPILE_OPTIONS -w)
  set(${out}_DIR ${_dir} PARENT_SCOPE)
  set(${out}_TYPES ${_types} PARENT_SCOPE)
  set(${out}_PROXY ${_proxy} PARENT_SCOPE)
  set(${out}_SERVICE ${_service} PARENT_SCOPE)
endfunction()

# Links the listed test programs of a module (<module>_<Name>) with more
# libraries, for tests that need more than the module itself.
function(qc_link_module_tests module)
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Test.cpp)
  foreach(_t IN LISTS _tests)
    get_filename_component(_name ${_t} NAME_WE)
    target_link_libraries(${module}_${_name} PRIVATE ${ARGN})
  endforeach()
endfunction()
