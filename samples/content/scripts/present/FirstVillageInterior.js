// FirstVillageInterior, present period: the hero's house, where the story wakes up.

// Once, on the bed, after the opening cutscene.
function on_wake() {
	if( hasFlag("introDone") )
		return;
	deza.talk("Wake up, sleepyhead! You were dreaming of machines again.");
	hero.talk("The workshop... the old man... a cog...");
	deza.talk("The elder waits for us in the village. Take the sword on your way out!");
	setFlag("introDone");
}

// Deza gives the sword and the key of the village gate; from then on her name shows.
function act_deza() {
	if( !hasItem("Sword") ) {
		this.unlockName();
		this.talk("Here, grandfather's sword. Keep it sharp.");
		getItem("Sword");
		this.talk("And the key of the village gate: the elder wants it back.");
		getItem("VillageKey");
		return;
	}
	if( ask("Shall we go to the village?") )
		this.talk("Then follow me, the door is south.");
	else
		this.talk("Take your time, but the elder does not like to wait.");
}
