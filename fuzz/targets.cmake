# The fuzz targets and the libraries each entry needs.
set(MORVANE_FUZZ_TARGETS script ipc_request registry store store_rows skin_png mail_message sms_backup)
set(MORVANE_FUZZ_LIBS_script morvane_script)
set(MORVANE_FUZZ_LIBS_ipc_request morvane_sys)
set(MORVANE_FUZZ_LIBS_registry morvane_sys)
set(MORVANE_FUZZ_LIBS_store morvane_store_tool)
set(MORVANE_FUZZ_LIBS_store_rows morvane_store_tool morvane_list_store morvane_store morvane_sim
    PkgConfig::SQLITE)
set(MORVANE_FUZZ_LIBS_skin_png morvane_imaging morvane_gdi)
set(MORVANE_FUZZ_LIBS_mail_message morvane_import)
set(MORVANE_FUZZ_LIBS_sms_backup morvane_import)
