# Runs artgen on small.art and checks the files it names: states before the
# extension, "@2x" after them, the texture a one-channel TIFF, the pack's
# manifest naming its picture. Then each broken manifest must fail.
set(out ${WORK}/artgen-check)
file(REMOVE_RECURSE ${out})
execute_process(COMMAND ${ARTGEN} --program-dir ${out}/program --pack-dir ${out}/pack
                        ${HERE}/small.art RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "artgen failed on small.art")
endif()
foreach(f program/Textures/Dot.tif program/Icons/Icon.png program/Icons/Icon_over.png
          program/Icons/Icon@2x.png program/Icons/Icon_over@2x.png pack/palette_dot.png
          pack/pack.manifest)
    if(NOT EXISTS ${out}/${f})
        message(FATAL_ERROR "artgen did not draw ${f}")
    endif()
endforeach()
file(READ ${out}/pack/pack.manifest manifest)
if(NOT manifest MATCHES "data \"palette_dot.png\" \"palette_dot.png\"")
    message(FATAL_ERROR "the pack manifest does not name the picture: ${manifest}")
endif()
if(NOT manifest MATCHES "cursor \"pointer.cur\" \"pointer.png\" 1 2")
    message(FATAL_ERROR "the pack manifest does not name the cursor: ${manifest}")
endif()
file(READ ${out}/program/Textures/Dot.tif tiff HEX)
if(NOT tiff MATCHES "^49492a00")
    message(FATAL_ERROR "Dot.tif is no TIFF")
endif()
# A picture no manifest draws any more goes.
file(WRITE ${out}/program/Icons/Old.png "stale")
execute_process(COMMAND ${ARTGEN} --program-dir ${out}/program --pack-dir ${out}/pack
                        ${HERE}/small.art RESULT_VARIABLE status)
if(EXISTS ${out}/program/Icons/Old.png)
    message(FATAL_ERROR "a stale picture was kept")
endif()
foreach(bad unknown-step drawn-twice outside cursor-outside)
    execute_process(COMMAND ${ARTGEN} --program-dir ${out}/bad --pack-dir ${out}/badpack
                            ${HERE}/${bad}.art RESULT_VARIABLE status ERROR_VARIABLE why)
    if(status EQUAL 0)
        message(FATAL_ERROR "artgen accepted ${bad}.art")
    endif()
    if(NOT why MATCHES "${bad}.art:[0-9]+: ")
        message(FATAL_ERROR "the message does not name the line: ${why}")
    endif()
endforeach()
file(REMOVE_RECURSE ${out})
