// ChickenIsland, past period: the swarm starts when the hero reaches the middle of the island.

function on_swarm() {
	if( hasFlag("swarm") )
		return;
	setFlag("swarm");
	hen.special("beginSpawn");
}
