# The fuzz targets and the libraries each entry needs.
set(MORVANE_FUZZ_TARGETS script ipc_request registry store skin_png)
set(MORVANE_FUZZ_LIBS_script morvane_script)
set(MORVANE_FUZZ_LIBS_ipc_request morvane_sys)
set(MORVANE_FUZZ_LIBS_registry morvane_sys)
set(MORVANE_FUZZ_LIBS_store morvane_store_tool)
set(MORVANE_FUZZ_LIBS_skin_png morvane_imaging morvane_gdi)
