// FishPond, futur period: the sluice drains the pond, and the fish left on the mud flop about.

function on_sluice() {
	if( hasFlag("drained") )
		return;
	setFlag("drained");
	hero.talk("The sluice gives way... the water runs out.");
	moveWaterLevel(0.3, 1);
}
