# The Modena stand-in firmware in its six behaviours, assembled and embedded at build time
# as brisel::modena::test::kStandIn<mode>: 0 moves on ENT, 1 never searches, 2 book move,
# 3 refuses POS, 4 shows "LE 7", 5 loses a rook when the MEM mode is left.
brisel_standin_firmware(modena_standin
  SOURCE "${CMAKE_CURRENT_LIST_DIR}/standin.s"
  CONFIG "${CMAKE_CURRENT_LIST_DIR}/standin.cfg"
  NAMESPACE brisel::modena::test
  VARIANTS 0 1 2 3 4 5)
if(modena_standin_AVAILABLE)
  # The stand-in carries the real image's identity facts: the build-time check passes it.
  brisel_romingest_acceptance(modena IMAGES "${CMAKE_CURRENT_BINARY_DIR}/standin0.bin")
endif()
