# Checks the quoted #include lines of the program's folders against their layers, so that an include that
# would tie a lower layer to a higher one fails the tests at once instead of hiding in a link that happens to
# work. Run as a test: cmake -DROOT=<source folder> -P tests/layers.cmake
#
# The layers, lowest first (a layer sees the ones below it; the libraries of the CMakeLists.txt files follow
# the same order):
#   base        db/Value, db/Codepage, db/FileSystem
#   readers     db/paradox/, db/gdb/ (each sees the base, not the other)
#   db          the rest of db/ and db/fb/
#   seam        core/Operator.h, core/Options.h: the standard library only
#   transfer    transfer/: db and the seam, nothing else of core/
#   run         core/run/
#   front ends  app/gui/, app/batch/ (neither sees the other)
#   tools       tools/: the base and the readers
# A file's rule is the first whose pattern matches its path; a file of these folders that no rule matches is
# reported too, so a new folder gets its layer when it is made.
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P layers.cmake")
endif()

set(base "db/(Value|Codepage|FileSystem)\\.h$")
set(rules
  "^db/(Value|Codepage|FileSystem)\\.(h|cpp)$"  "^${base}"
  "^db/paradox/"                                "^(${base}|db/paradox/)"
  "^db/gdb/"                                    "^(${base}|db/gdb/)"
  "^db/"                                        "^db/"
  "^core/(Operator|Options)\\.h$"               "^$"
  "^transfer/"                                  "^(db/|transfer/|core/Operator\\.h$|core/Options\\.h$)"
  "^core/run/"                                  "^(db/|transfer/|core/)"
  "^app/gui/"                                   "^(db/|transfer/|core/|app/gui/)"
  "^app/batch/"                                 "^(db/|transfer/|core/|app/batch/)"
  "^tools/"                                     "^(${base}|db/paradox/|db/gdb/)")

set(files)
foreach(folder db core transfer app tools)
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  list(APPEND files ${found})
endforeach()
list(SORT files)

set(problems 0)
list(LENGTH rules n)
math(EXPR last "${n} - 1")
foreach(path ${files})
  set(allowed)
  foreach(i RANGE 0 ${last} 2)
    list(GET rules ${i} pattern)
    if(path MATCHES "${pattern}")
      math(EXPR j "${i} + 1")
      list(GET rules ${j} allowed)
      break()
    endif()
  endforeach()
  if(NOT allowed)
    message(SEND_ERROR "${path}: belongs to no layer (add a rule to tests/layers.cmake)")
    math(EXPR problems "${problems} + 1")
    continue()
  endif()
  get_filename_component(dir ${path} DIRECTORY)
  file(STRINGS ${ROOT}/${path} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" name "${line}")
    # A name without a folder is a file beside the one that includes it.
    if(NOT name MATCHES "/")
      set(name "${dir}/${name}")
    endif()
    if(NOT name MATCHES "${allowed}")
      message(SEND_ERROR "${path}: #include \"${name}\" reaches outside its layer (allowed: ${allowed})")
      math(EXPR problems "${problems} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH files checked)
if(problems)
  message(FATAL_ERROR "${problems} include(s) outside their layer in ${checked} files")
endif()
message(STATUS "${checked} files, every include within its layer")
