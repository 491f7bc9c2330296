# The asset pipeline's build steps: one renderer (rsvg-convert), one synthesizer, one merge step,
# one packer. Each function adds a custom command whose output depends on its sources only, so an
# unchanged tree rebuilds nothing. Outputs go to the build tree, never to the sources.

find_program(FH_RSVG_CONVERT rsvg-convert REQUIRED)
# Debian's interpreter first: the tools need only its standard library.
find_program(FH_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT FH_PYTHON3)
  find_program(FH_PYTHON3 NAMES python3 REQUIRED)
endif()
set(FH_ASSET_TOOLS "${PROJECT_SOURCE_DIR}/tools/assets")
# Every packed entry carries this time, so archives are byte-identical from build to build.
set(FH_SOURCE_DATE_EPOCH 1577836800 CACHE STRING "Time given to every packed entry")

function(fh_asset_mkdir_ out)
  get_filename_component(dir "${out}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
endfunction()

# A picture at the size its SVG declares, alpha kept.
function(fh_render_svg src out)
  fh_asset_mkdir_("${out}")
  add_custom_command(OUTPUT "${out}"
    COMMAND "${FH_RSVG_CONVERT}" -o "${out}" "${src}"
    DEPENDS "${src}" VERBATIM)
endfunction()

# An animation sheet from a parametrised "NAME.sheet.svg" or a folder "NAME.frames" (its files
# are listed as dependencies).
function(fh_render_sheet src out)
  fh_asset_mkdir_("${out}")
  set(deps "${src}")
  if(IS_DIRECTORY "${src}")
    file(GLOB deps CONFIGURE_DEPENDS "${src}/*")
  endif()
  add_custom_command(OUTPUT "${out}"
    COMMAND "${FH_PYTHON3}" "${FH_ASSET_TOOLS}/svg_sheet.py" "${src}" "${out}" "${FH_RSVG_CONVERT}"
    DEPENDS ${deps} "${FH_ASSET_TOOLS}/svg_sheet.py" VERBATIM)
endfunction()

# The frame strips of a creature from its "NAME.bug" description: OUT_DIR/KIND/DIRECTION.png for
# every kind its "kinds" line names and the five directions drawn. The list of files made goes to
# OUTPUTS_VAR.
function(fh_creature_strips src out_dir outputs_var)
  file(STRINGS "${src}" kinds_line REGEX "^kinds[ \t]")
  if(NOT kinds_line)
    message(FATAL_ERROR "${src}: needs a kinds line")
  endif()
  string(REGEX REPLACE "^kinds[ \t]+" "" kinds_line "${kinds_line}")
  string(REGEX MATCHALL "[a-z_]+=" kinds "${kinds_line}")
  set(outputs)
  foreach(kind ${kinds})
    string(REPLACE "=" "" kind "${kind}")
    foreach(direction right up down right_up right_down)
      list(APPEND outputs "${out_dir}/${kind}/${direction}.png")
    endforeach()
  endforeach()
  file(MAKE_DIRECTORY "${out_dir}")
  add_custom_command(OUTPUT ${outputs}
    COMMAND "${FH_PYTHON3}" "${FH_ASSET_TOOLS}/creature_strips.py" "${src}" "${out_dir}" "${FH_RSVG_CONVERT}"
    DEPENDS "${src}" "${FH_ASSET_TOOLS}/creature_strips.py" "${FH_ASSET_TOOLS}/farm_parts.py" VERBATIM)
  set(${outputs_var} ${outputs} PARENT_SCOPE)
endfunction()

# The pictures of a "NAME.catalog": one line each, "PATH KIND key=value ...", made as
# ROOT/PATH.png. The list of files made goes to OUTPUTS_VAR.
function(fh_catalogue_pictures src root outputs_var)
  file(STRINGS "${src}" lines REGEX "^[A-Za-z0-9_]")
  set(outputs)
  foreach(line ${lines})
    string(REGEX MATCH "^[^ \t]+" path "${line}")
    list(APPEND outputs "${root}/${path}.png")
  endforeach()
  file(MAKE_DIRECTORY "${root}")
  add_custom_command(OUTPUT ${outputs}
    COMMAND "${FH_PYTHON3}" "${FH_ASSET_TOOLS}/farm_pictures.py" "${src}" "${root}" "${FH_RSVG_CONVERT}"
    DEPENDS "${src}" "${FH_ASSET_TOOLS}/farm_pictures.py" "${FH_ASSET_TOOLS}/farm_parts.py" VERBATIM)
  set(${outputs_var} ${outputs} PARENT_SCOPE)
endfunction()

# A particle definition file from its text recipe.
function(fh_particle_definition src out)
  fh_asset_mkdir_("${out}")
  add_custom_command(OUTPUT "${out}"
    COMMAND "${FH_PYTHON3}" "${FH_ASSET_TOOLS}/make_psi.py" "${src}" "${out}"
    DEPENDS "${src}" "${FH_ASSET_TOOLS}/make_psi.py" VERBATIM)
endfunction()

# A synthesized sound: KIND is "sfx" (an effect recipe) or "tune" (a note list). An output
# ending in ".ogg" is encoded with Vorbis from an intermediate WAVE beside it.
function(fh_synth kind src out)
  fh_asset_mkdir_("${out}")
  if(out MATCHES "\\.ogg$")
    set(wav "${out}.wav")
    add_custom_command(OUTPUT "${out}"
      COMMAND "${FH_PYTHON3}" "${FH_ASSET_TOOLS}/synth.py" ${kind} "${src}" "${wav}"
      COMMAND $<TARGET_FILE:fh_vorbis_encode> "${wav}" "${out}"
      COMMAND "${CMAKE_COMMAND}" -E rm -f "${wav}"
      DEPENDS "${src}" "${FH_ASSET_TOOLS}/synth.py" fh_vorbis_encode VERBATIM)
  else()
    add_custom_command(OUTPUT "${out}"
      COMMAND "${FH_PYTHON3}" "${FH_ASSET_TOOLS}/synth.py" ${kind} "${src}" "${out}"
      DEPENDS "${src}" "${FH_ASSET_TOOLS}/synth.py" VERBATIM)
  endif()
endfunction()

# An image font from a "NAME.font" spec: the descriptor OUT and one glyph strip per layer beside
# it ("NAME_LAYER.png"); METRICS, when not empty, receives the generator's metrics. The list of
# files made goes to OUTPUTS_VAR.
function(fh_make_font src out metrics outputs_var)
  fh_asset_mkdir_("${out}")
  get_filename_component(dir "${out}" DIRECTORY)
  get_filename_component(base "${out}" NAME_WE)
  set(outputs "${out}")
  file(STRINGS "${src}" layer_lines REGEX "^[ \t]*layer[ \t]")
  if(NOT layer_lines)
    set(layer_lines "layer Main")
  endif()
  foreach(line ${layer_lines})
    string(REGEX MATCH "layer[ \t]+([^ \t]+)" matched "${line}")
    string(TOLOWER "${CMAKE_MATCH_1}" layer)
    list(APPEND outputs "${dir}/${base}_${layer}.png")
  endforeach()
  set(extra)
  if(metrics)
    list(APPEND outputs "${metrics}")
    set(extra "${metrics}")
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND "${FH_PYTHON3}" "${FH_ASSET_TOOLS}/make_font.py" "${src}" "${out}" ${extra}
    DEPENDS "${src}" "${FH_ASSET_TOOLS}/make_font.py" VERBATIM)
  set(${outputs_var} ${outputs} PARENT_SCOPE)
endfunction()

# A 3D scene from an a3d_build description: BASE.a3d, and BASE.snd when the description has a
# "sounds" line. The list of files made goes to OUTPUTS_VAR.
function(fh_a3d src base outputs_var)
  fh_asset_mkdir_("${base}")
  set(outputs "${base}.a3d")
  file(STRINGS "${src}" sound_lines REGEX "^[ \t]*sounds[ \t]")
  if(sound_lines)
    list(APPEND outputs "${base}.snd")
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND $<TARGET_FILE:a3d_build> "${src}" "${base}"
    DEPENDS "${src}" a3d_build VERBATIM)
  set(${outputs_var} ${outputs} PARENT_SCOPE)
endfunction()

# A review sheet of pictures (paths relative to ROOT), each labelled with its path.
function(fh_contact_sheet out root)
  set(pictures ${ARGN})
  list(TRANSFORM pictures PREPEND "${root}/" OUTPUT_VARIABLE deps)
  add_custom_command(OUTPUT "${out}"
    COMMAND "${FH_PYTHON3}" "${FH_ASSET_TOOLS}/contact_sheet.py" "${out}" "${FH_RSVG_CONVERT}" "${root}" ${ARGN}
    DEPENDS ${deps} "${FH_ASSET_TOOLS}/contact_sheet.py" VERBATIM)
endfunction()

# One shipped XML file joined from its fragments (in name order).
function(fh_merge_xml out)
  fh_asset_mkdir_("${out}")
  set(fragments ${ARGN})
  list(SORT fragments)
  add_custom_command(OUTPUT "${out}"
    COMMAND "${FH_PYTHON3}" "${FH_ASSET_TOOLS}/merge_xml.py" "${out}" ${fragments}
    DEPENDS ${fragments} "${FH_ASSET_TOOLS}/merge_xml.py" VERBATIM)
endfunction()

function(fh_copy_asset src out)
  fh_asset_mkdir_("${out}")
  add_custom_command(OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${src}" "${out}"
    DEPENDS "${src}" VERBATIM)
endfunction()

# A pak archive of everything below ROOT; files there that FILES (paths relative to ROOT) does
# not list are left-overs of removed sources and are deleted first.
function(fh_pack root out)
  set(files ${ARGN})
  list(SORT files)
  list(TRANSFORM files PREPEND "${root}/" OUTPUT_VARIABLE deps)
  string(REPLACE ";" "\n" listing "${files}")
  get_filename_component(name "${out}" NAME)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${name}.files")
  file(CONFIGURE OUTPUT "${list_file}" CONTENT "${listing}\n" @ONLY)
  fh_asset_mkdir_("${out}")
  add_custom_command(OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${root}"
    COMMAND "${FH_PYTHON3}" "${FH_ASSET_TOOLS}/prune_stage.py" "${list_file}" "${root}"
    COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=${FH_SOURCE_DATE_EPOCH} $<TARGET_FILE:fhpak> "${root}" "${out}"
    DEPENDS ${deps} "${list_file}" fhpak VERBATIM)
endfunction()
