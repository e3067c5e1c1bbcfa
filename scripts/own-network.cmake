# Read by CTest after the discovered tests of a program whose tests run
# through own-network.sh (QC_OWN_NETWORK_TESTS). Where the system refuses a
# network namespace, the launcher runs them directly: then they share one
# lock, so that no two of them use the fixed detection ports at once. Asked
# when CTest reads the folder, by the user who runs the tests.
if(NOT DEFINED QC_OWN_NETWORK_WORKS)
  execute_process(COMMAND "${QC_OWN_NETWORK_LAUNCHER}" --check RESULT_VARIABLE _qc_result
                  OUTPUT_QUIET ERROR_QUIET TIMEOUT 30)
  if(_qc_result EQUAL 0)
    set(QC_OWN_NETWORK_WORKS TRUE)
  else()
    set(QC_OWN_NETWORK_WORKS FALSE)
  endif()
endif()
if(NOT QC_OWN_NETWORK_WORKS AND QC_OWN_NETWORK_TESTS)
  set_tests_properties(${QC_OWN_NETWORK_TESTS} PROPERTIES RESOURCE_LOCK ${QC_OWN_NETWORK_LOCK})
endif()
