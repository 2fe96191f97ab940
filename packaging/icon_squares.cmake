# The square of each program's own screen its icons are made of (the menu's
# icons of the package and the web site's): per program the key script, the
# time to stop at (delay units; empty: when the program waits for a key
# after the script) and the square.
set(icon_skylaro_keys "oc")             # the colour screen of the player's plane
set(icon_skylaro_until "")
set(icon_skylaro_crop 56x56+12+0)       # the plane in its ring
set(icon_spiral_keys "")
set(icon_spiral_until 100000)
set(icon_spiral_crop 128x128+256+176)   # the middle of the spiral
set(icon_melody_keys "")
set(icon_melody_until 10000)
set(icon_melody_crop 48x48+0+16)        # the M of the banner
set(icon_babble_keys "o30{enter}g")
set(icon_babble_until "")
set(icon_babble_crop 48x48+0+0)         # the start of a phrase over three rows
set(icon_diagnose_keys "ZZZXF{enter}")
set(icon_diagnose_until "")
set(icon_diagnose_crop 48x48+0+0)       # letters and their values

