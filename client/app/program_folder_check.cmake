# Run by CTest (cmake -P): the target velmora-program-folder must build
# every library the client and the dispatcher load by name and every
# program the installed system starts, as the loading code names them.
# BUILD is the build folder (Ninja).
set(expected
    bin/Velmora bin/Corvane bin/regsvr32
    # loaded by the client, its exam screen and its controls
    bin/libKestrin.so bin/libTrossel.so bin/libQuillon.so bin/libSquale.so bin/libFolkirk.so bin/libMiradel.so
    bin/libRavelle.so bin/libFeltran.so bin/libHLHL.so bin/libTarnwick.so bin/libSambric.so bin/libBrastelCtrl.so
    bin/libHLRecodeWav.so
    # the graders the dispatcher loads by kind
    bin/libBrindlex.so bin/libPosvelt.so bin/libOstrel.so bin/libDabrel.so bin/libCalvone.so bin/libAmbrel.so
    bin/libVostrel.so bin/libNolvex.so bin/libNuvrek.so bin/libLumbrel.so)
execute_process(COMMAND ninja -C ${BUILD} -t query velmora-program-folder
                OUTPUT_VARIABLE query RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "no target velmora-program-folder in ${BUILD}")
endif()
foreach(file ${expected})
  string(FIND "${query}" "    ${file}\n" at)
  if(at EQUAL -1)
    message(SEND_ERROR "velmora-program-folder does not build ${file}")
  endif()
endforeach()
