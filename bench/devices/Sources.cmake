target_sources (tamberlo_bench PRIVATE)
