target_sources (tamberlo_core PRIVATE
    lounge/LoungeCache.cpp
    lounge/LoungeFeed.cpp
    lounge/LoungeNetworkThread.cpp
    lounge/LoungePlayer.cpp
    lounge/LoungeRequest.cpp
    lounge/LoungeService.cpp
    lounge/LoungeSettings.cpp)
