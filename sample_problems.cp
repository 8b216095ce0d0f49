UTF-8


1 #2
{
	Description: Rook and bishop against a knight: the rook's check on the back rank (engine-verified key)
	FEN: 7k/6n1/7K/8/8/2R5/8/3B4
	Answer:  Rc3-c8
}

2 #2
{
	Description: Queen and king against a pawn: a quiet king move is the only key
	FEN: 8/3K4/k7/3p4/8/8/1Q6/8
	Answer:  Kd7-c6
}

3 #2
{
	Description: Promotion to a rook, since a new queen would stalemate the black king
	FEN: 8/k1P5/2K5/8/8/8/8/8
	Answer:  c7-c8R
}

4 #3
{
	Description: King and rook against a pawn: the king steps in front of the black king (engine-verified key)
	FEN: 8/8/8/1p6/8/2K5/2R5/1k6
	Answer:  Kc3-b3
}

5 #4
{
	Description: King and rook against king: the rook cuts the black king off on the f-file
	FEN: 8/8/8/8/R5K1/8/6k1/8
	Answer:  Ra4-f4
}

6 #4
{
	Description: Rook, bishop and knight against two knights (from a published list of engine-verified mates)
	FEN: k7/n1RN4/8/1B6/K7/4n3/8/8
	Answer:  Bb5-a6
}

7 #4
{
	Description: Knight key in a crowded position, bishops on both sides (from a published list of engine-verified mates)
	FEN: 6rb/n7/4Np2/1b1P4/1pp3p1/4k2p/4N3/1B2KR2
	Answer:  Ne2-d4
}

8 #4
{
	Description: The knight's retreat to f8 decides (from a published list of engine-verified mates)
	FEN: 1B5b/1p1N4/1Pp5/2P3p1/K1pk3p/2N5/2nP1p2/1b3B2
	Answer:  Nd7-f8
}

9 #4
{
	Description: A knight to the corner prepares the mate (from a published list of engine-verified mates)
	FEN: 8/3p4/1p1N1pK1/kBnppPp1/n1PB4/P1R3P1/2N5/8
	Answer:  Nc2-a1
}

10 #4
{
	Description: The queen swings from a8 to h8 (from a published list of engine-verified mates)
	FEN: Q7/2p1K3/1pPp1p2/1p1PbR2/1B3pP1/1P1pkP2/3R4/8
	Answer:  Qa8-h8
}
