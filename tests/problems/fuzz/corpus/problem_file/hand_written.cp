1 # 2 nomirror allsolutions threads 8 /* any comment */
{ d: After 3 move(s): a short two-mover
w: Kc6, Rh1 b: Ka8
a: c6-b6 }
4 #3 SH_DONTLETFIGUREUNBLOCK(h1,d5) { FEN: 4k3/4b3/8/3p4/8/8/8/K6r }
