target_sources (tamberlo_tests PRIVATE
    lounge/LoungeCacheTest.cpp
    lounge/LoungeFeedTest.cpp
    lounge/LoungeNetworkThreadTest.cpp
    lounge/LoungePlayerTest.cpp
    lounge/LoungeRequestTest.cpp
    lounge/LoungeServiceTest.cpp
    lounge/LoungeSettingsTest.cpp)
