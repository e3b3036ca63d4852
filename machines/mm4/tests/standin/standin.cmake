# The MM IV stand-in firmware in its seven behaviours, assembled and embedded at build time
# as brisel::mm4::test::kStandIn<mode>: 0 moves on ENT, 1 never searches, 2 book move,
# 3 refuses POS, 4 wrong level, 5 loses a piece entered in the edit mode, 6 loses a rook
# when the edit mode is left.
brisel_standin_firmware(mm4_standin
  SOURCE "${CMAKE_CURRENT_LIST_DIR}/standin.s"
  CONFIG "${CMAKE_CURRENT_LIST_DIR}/standin.cfg"
  NAMESPACE brisel::mm4::test
  VARIANTS 0 1 2 3 4 5 6)
if(mm4_standin_AVAILABLE)
  # The stand-in carries the real image's identity facts: the build-time check passes it.
  brisel_romingest_acceptance(mm4 IMAGES "${CMAKE_CURRENT_BINARY_DIR}/standin0.bin")
endif()
