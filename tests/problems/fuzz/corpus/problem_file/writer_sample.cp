UTF-8


1 #2 NoMirror AllSolutions THREADS 8
//#TAGS
//#my favourites
{
	Description: a short two-mover
	FEN: k7/8/2K5/8/8/8/8/7R
	Answer:  Kc6-b6
}

2 #3
{
	FEN: 7k/8/5K2/8/8/8/8/6R1
}
