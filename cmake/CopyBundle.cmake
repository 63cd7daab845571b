# Copies the resource bundle `source` to `target` afresh, keeping file modes
# (bin/uv stays executable) and leaving out Python's __pycache__ folders.
# Usage: cmake -D source=<folder> -D target=<folder> -P CopyBundle.cmake
file(REMOVE_RECURSE "${target}")
get_filename_component(parent "${target}" DIRECTORY)
file(MAKE_DIRECTORY "${parent}")
file(COPY "${source}/" DESTINATION "${target}" PATTERN "__pycache__" EXCLUDE)
