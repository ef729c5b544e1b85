# dynamic_symbols(<library> <nm> <out-var>): the library's defined dynamic
# symbols, sorted, each as "<type> <name>[@@<version>]" without its address,
# as `nm -D --defined-only --with-symbol-versions` lists them.
function(dynamic_symbols library nm out)
  execute_process(COMMAND "${nm}" -D --defined-only --with-symbol-versions "${library}"
    OUTPUT_VARIABLE nm_out COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" lines "${nm_out}")
  set(symbols)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-f]+ " "" line "${line}")
    list(APPEND symbols "${line}")
  endforeach()
  list(SORT symbols)
  set(${out} "${symbols}" PARENT_SCOPE)
endfunction()
