target_sources (tamberlo_gui PRIVATE
    console/ChannelStripComponent.cpp
    console/ChannelStripComponent_Menus.cpp
    console/ChannelStripComponent_Paint.cpp
    console/ConsoleLayout.cpp
    console/StripRouting.cpp
    console/StudioConsoleComponent.cpp)
