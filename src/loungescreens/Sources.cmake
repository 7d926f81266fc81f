target_sources (tamberlo_gui PRIVATE
    loungescreens/LoungeRoomComponent.cpp
    loungescreens/LoungeRoomComponent_Paint.cpp
    loungescreens/LoungeRoomLayout.cpp)
