target_sources (tamberlo_gui PRIVATE
    console/StudioConsoleComponent.cpp)
